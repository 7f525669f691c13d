/*
 * Plugs the web-service sources, their transfer window and the e-mail wizard into registries of
 * the lower layers. Nothing is created here: each registration hands over a function that builds
 * its object when the registry's owner calls it. The dependency thus points from sharing down to
 * the library and the views, not back.
 */
#include "sharing/SharingRegistration.h"

#include <wx/intl.h>

#include "library/NodeRegistry.h"
#include "library/TransferStatusWindow.h"
#include "sharing/NodeInternet.h"
#include "sharing/facebook/NodeFacebook.h"
#include "sharing/flickr/NodeFlickr.h"
#include "sharing/google/NodePicasa.h"
#include "sharing/google/NodeYouTube.h"
#include "sharing/kodak/NodeKodakGallery.h"
#include "sharing/myspace/NodeMySpace.h"
#include "sharing/photobucket/NodePhotoBucket.h"
#include "sharing/shutterfly/NodeShutterFly.h"
#include "sharing/tinypic/NodeTinyPic.h"
#include "sharing/NodeTransferStatusDlg.h"
#include "sharing/email/EmailPhotoWizard.h"
#include "views/PhotoWizardOpeners.h"

namespace {

// The command id under which the wizard's opener is registered; it has to match the one the photo
// page uses for e-mail.
constexpr int kEmailPhotosCommand = 6112;

VynNode* Named(VynNode* node, const wxString& name)
{
    node->SetName(name);
    return node;
}

}  // namespace

// The first argument is the key of a source kind, the name inside the lambda is what the new
// source is called. The lambdas capture nothing, and a translated name is looked up when the
// source is made, not at registration.
void RegisterSharing()
{
    NodeRegistry::RegisterNodeKind(wxT("FACEBOOK"), [] { return Named(new NodeFacebook(), wxT("Facebook")); });
    NodeRegistry::RegisterNodeKind(wxT("PHOTOBUCKET"), [] { return Named(new NodePhotoBucket(), wxT("Photobucket")); });
    NodeRegistry::RegisterNodeKind(wxT("FLICKR"), [] { return Named(new NodeFlickr(), wxT("Flickr")); });
    NodeRegistry::RegisterNodeKind(wxT("PICASA"), [] { return Named(new NodePicasa(), _("Picasa Web Albums")); });
    NodeRegistry::RegisterNodeKind(wxT("YOUTUBE"), [] { return Named(new NodeYouTube(), wxT("YouTube")); });
    NodeRegistry::RegisterNodeKind(wxT("MYSPACE"), [] { return Named(new NodeMySpace(), wxT("MySpace")); });
    NodeRegistry::RegisterNodeKind(wxT("SHUTTERFLY"), [] { return Named(new NodeShutterFly(), wxT("Shutterfly")); });
    NodeRegistry::RegisterNodeKind(wxT("KODAKGALLERY"), [] { return Named(new NodeKodakGallery(), wxT("Kodak Gallery")); });
    NodeRegistry::RegisterNodeKind(wxT("TINYPIC"), [] { return Named(new NodeTinyPic(), wxT("TinyPic")); });
    TransferStatusWindow::SetMaker([](VynNode* node) { return new NodeTransferStatusDlg(node); });
    SetPhotoWizardOpener(kEmailPhotosCommand, EmailPhotoWizard::OpenFromPhotoPage);
}
