# Debian packages the build uses; scripts/install-deps installs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto SSL)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)

if(VYN_GUI)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS richtext webview media html xml adv net core base)
  include(${wxWidgets_USE_FILE})
  pkg_check_modules(WXSQLITE3 REQUIRED IMPORTED_TARGET wxsqlite3-3.2)
  pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
  pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
  pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
  pkg_check_modules(EXIV2 REQUIRED IMPORTED_TARGET exiv2)
  pkg_check_modules(MAGICKPP REQUIRED IMPORTED_TARGET Magick++)
  # Its pkg-config file asks for -fopenmp, which only ImageMagick's own build needs (nothing here uses
  # OpenMP); passed on to every program that links the photo editor, the flag made their files refuse the
  # shared precompiled header and parse the toolkit in full.
  get_target_property(magick_options PkgConfig::MAGICKPP INTERFACE_COMPILE_OPTIONS)
  list(REMOVE_ITEM magick_options -fopenmp)
  set_target_properties(PkgConfig::MAGICKPP PROPERTIES INTERFACE_COMPILE_OPTIONS "${magick_options}")
  pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
  pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0 gstreamer-app-1.0)
endif()
