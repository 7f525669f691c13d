#include "sharing/NodeInternet.h"

NodeInternet::NodeInternet()
{
    typeFlags |= NODE_INTERNET;
    loggedIn = false;
}

NodeFacebook::NodeFacebook()
{
    typeFlags |= NODE_FACEBOOK;
    iconFile = wxT("icon_facebook.png");
}

NodePhotoBucket::NodePhotoBucket()
{
    typeFlags |= NODE_PHOTOBUCKET;
    iconFile = wxT("icon_photobucket.png");
}

NodeFlickr::NodeFlickr()
{
    typeFlags |= NODE_FLICKR;
    iconFile = wxT("icon_flickr.png");
}

NodePicasa::NodePicasa()
{
    typeFlags |= NODE_PICASA;
    iconFile = wxT("icon_picasa.png");
}

NodeYouTube::NodeYouTube()
{
    typeFlags |= NODE_YOUTUBE;
    iconFile = wxT("icon_youtube.png");
}

NodeMySpace::NodeMySpace()
{
    typeFlags |= NODE_MYSPACE;
    iconFile = wxT("icon_myspace.png");
}

NodeShutterFly::NodeShutterFly()
{
    typeFlags |= NODE_SHUTTERFLY;
    iconFile = wxT("icon_shutterfly.png");
}

void NodeShutterFly::OrderPrints(bool) {}

NodeKodakGallery::NodeKodakGallery()
{
    typeFlags |= NODE_KODAKGALLERY;
    iconFile = wxT("icon_kodak.png");
}

NodeTinyPic::NodeTinyPic()
{
    typeFlags |= NODE_TINYPIC;
    iconFile = wxT("icon_tinypic.png");
}
