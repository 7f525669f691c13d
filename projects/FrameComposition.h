// The frame maker's picture: a photo scaled (nearest pixel), turned by quarter turns and mirrored, lying at an
// offset on white under a frame picture whose alpha lets it show through. Images are packed RGB rows, 3 bytes
// a pixel, row 0 first; the frame's alpha is a separate plane (null: opaque).
#pragma once

#include <cstdint>
#include <vector>

struct FramePhoto {
    const uint8_t* rgb = nullptr;
    int width = 0;
    int height = 0;
    float zoom = 1.0f;       // photo pixels to frame pixels
    int turns = 0;           // quarter turns clockwise, 0 to 3
    bool flipVertical = false;    // mirrored top to bottom after the turns
    bool flipHorizontal = false;  // mirrored left to right after the turns
    int x = 0;               // top-left corner of the placed photo in frame pixels
    int y = 0;
};

struct FrameLayer {
    const uint8_t* rgb = nullptr;
    const uint8_t* alpha = nullptr;
    int width = 0;
    int height = 0;
};

// The placed photo's size: the scaled size (integer part of each side times the zoom), sides exchanged for
// odd turns.
void PlacedPhotoSize(const FramePhoto& photo, int& width, int& height);

// Scaled, turned and mirrored photo as its own RGB image of PlacedPhotoSize (the view keeps this one).
std::vector<uint8_t> PlacePhoto(const FramePhoto& photo);

// Composes into out (3 x frame width x frame height bytes). Pixel by pixel, the way the steps read; the
// check for ComposeFramePicture.
void ComposeFramePictureReference(const FramePhoto& photo, const FrameLayer& frame, uint8_t* out);
// The same bytes: per-axis source offset tables, one row pass, the blend by a multiply-shift.
void ComposeFramePicture(const FramePhoto& photo, const FrameLayer& frame, uint8_t* out);
