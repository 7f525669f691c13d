// Exiv2's image of a photo file for reading its metadata.
#pragma once
#include <string>

// Exiv2 0.27 declares its smart pointers as std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

// What Exiv2::ImageFactory::open(path) gives, with the file opened once for all of Exiv2's passes over
// it: left to itself, Exiv2 opens the file afresh to learn its type, to check it and to read it. Throws
// as that call does.
Exiv2::Image::AutoPtr OpenPhotoFileImage(const std::string& path);

#pragma GCC diagnostic pop
