// The program's own event types. Each value comes from the toolkit's event-type counter during static
// initialisation; values are never stored or sent anywhere and may change from build to build.
// Unless noted, every type is carried by a wxCommandEvent. The three navigation-tree types are declared
// with the tree control's event class (library/VynTreeCtl.h).
#pragma once
#include <cstdint>
#include <wx/event.h>

wxDECLARE_EVENT(EVT_CONTENT_ACTIVATED, wxCommandEvent);
wxDECLARE_EVENT(EVT_CONTENT_SELECTION_CHANGED, wxCommandEvent);
// Client data: the item list (not owned).
wxDECLARE_EVENT(EVT_ITEM_IMAGE_LOADED, wxCommandEvent);
wxDECLARE_EVENT(EVT_LANGUAGE_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_WIZARD_OPENED, wxCommandEvent);
wxDECLARE_EVENT(EVT_WIZARD_CLOSED, wxCommandEvent);
// Client data: the source (not owned).
wxDECLARE_EVENT(EVT_NODE_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_NODE_CONTENT_CHANGED, wxCommandEvent);
// String: the status text.
wxDECLARE_EVENT(EVT_VIEW_NOTIFY, wxCommandEvent);
wxDECLARE_EVENT(EVT_RESIZE_PROGRESS, wxCommandEvent);
wxDECLARE_EVENT(EVT_RESIZE_DONE, wxCommandEvent);
wxDECLARE_EVENT(EVT_WIZARD_NOTIFY, wxCommandEvent);
// String: the command, such as "ZKGO:MANAGEPHOTOS".
wxDECLARE_EVENT(EVT_ZKGO_COMMAND, wxCommandEvent);
wxDECLARE_EVENT(EVT_SLIDESHOW_PLAYER, wxCommandEvent);
// Posted by workers to the application's top window.
wxDECLARE_EVENT(EVT_REFRESH_VIEW, wxCommandEvent);
wxDECLARE_EVENT(EVT_APPLY_ACCEPTED, wxCommandEvent);
wxDECLARE_EVENT(EVT_APPLY_CANCELLED, wxCommandEvent);
wxDECLARE_EVENT(EVT_TIMELINE_FILTER, wxCommandEvent);
// Client object: a new ImportProgressCounts (library/ImportProgressCounts.h), deleted by the handler.
wxDECLARE_EVENT(EVT_IMPORT_PROGRESS, wxCommandEvent);
// String: the folder being entered.
wxDECLARE_EVENT(EVT_IMPORT_FOLDER, wxCommandEvent);
// Integer 0: the dialog closed; integer 1 with client data: an upload ended, client data the target source.
wxDECLARE_EVENT(EVT_UPLOAD_DIALOG_CLOSED, wxCommandEvent);
// Integer 1: start the acquisition with the window's job; 0: the window was closed.
wxDECLARE_EVENT(EVT_GET_MEDIA, wxCommandEvent);
// String: the source's display name.
wxDECLARE_EVENT(EVT_WEB_LOGIN, wxCommandEvent);
wxDECLARE_EVENT(EVT_WEB_LOADING, wxCommandEvent);
wxDECLARE_EVENT(EVT_WEB_DONE, wxCommandEvent);
// String: the recipient text.
wxDECLARE_EVENT(EVT_MAIL_SENDING, wxCommandEvent);
wxDECLARE_EVENT(EVT_MAIL_DONE, wxCommandEvent);
wxDECLARE_EVENT(EVT_EMAIL_WIZARD, wxCommandEvent);
// String: the file of the cropped image, empty when cancelled.
wxDECLARE_EVENT(EVT_CROP_DONE, wxCommandEvent);
wxDECLARE_EVENT(EVT_SLIDER_CHANGED, wxCommandEvent);
// Client data: the source owning the album; string: album name; integer: 2 for a video album.
wxDECLARE_EVENT(EVT_ALBUM_ADDED, wxCommandEvent);
wxDECLARE_EVENT(EVT_VIDEO_COMMAND, wxCommandEvent);
// String: the root folder of the drive that went away; sent, not posted.
wxDECLARE_EVENT(EVT_VIDEO_NOTIFY, wxCommandEvent);
// A double click on the picture of a playing video (id 0).
wxDECLARE_EVENT(EVT_VIDEO_WINDOW_DCLICK, wxCommandEvent);
// String: the selected cell's name.
wxDECLARE_EVENT(EVT_ALBUM_SELECTED, wxCommandEvent);
wxDECLARE_EVENT(EVT_PROJECT_PAGE_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_PROJECT_ITEM_CHANGED, wxCommandEvent);
// Client data: the Shutterfly source.
wxDECLARE_EVENT(EVT_SHUTTERFLY_CONTINUE, wxCommandEvent);
wxDECLARE_EVENT(EVT_GIFT_PRODUCT_A, wxCommandEvent);
wxDECLARE_EVENT(EVT_GIFT_PRODUCT_B, wxCommandEvent);
wxDECLARE_EVENT(EVT_GIFT_NOTIFY, wxCommandEvent);
wxDECLARE_EVENT(EVT_TRANSFER_STATUS, wxCommandEvent);
// Integer: 1 folder import, 2 device import.
wxDECLARE_EVENT(EVT_IMPORT_FINISHED, wxCommandEvent);
