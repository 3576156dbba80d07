# Debian package built by CPack from the install rules (cmake/Install.cmake):
#   cmake --build build --target package    ->  build/wordlark_<version>_amd64.deb
# Library dependencies come from dpkg-shlibdeps; the QML modules and plugins the views load
# at run time are not linked, so they are named here.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "wordlark")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Wordlark developers")
set(CPACK_PACKAGE_CONTACT "Wordlark developers <wordlark@packages.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "look up and translate Chinese and English from any application")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Wordlark is a desktop assistant for reading and writing across Chinese and English.
It lives in the tray. A global shortcut opens a floating launcher that shows, while
you type, completions, dictionary explanations, word forms, related words, examples
and a translation; two more shortcuts translate or polish the text selected in any
application. It comes with an offline English and Chinese dictionary, the
wordlark-cli command and the wordlarkd lookup server.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded when the first HTTP request is made, and libtesseract5 when text in a
# picture is first read, not linked: dpkg-shlibdeps cannot see them, so they are named here
# (the recognition models as recommended).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcurl4 (>= 7.84), libtesseract5, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, \
qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtqml-workerscript, \
qml6-module-qtqml, qml6-module-qtquick-shapes, qml6-module-qttexttospeech, qt6-qpa-plugins, \
libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-speech-speechd-plugin, speech-dispatcher, fonts-noto-cjk, tesseract-ocr-eng, tesseract-ocr-chi-sim")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring")
# The dictionary is most of the package: zstd packs it several times faster than xz.
set(CPACK_DEBIAN_COMPRESSION_TYPE "zstd")
set(CPACK_STRIP_FILES ON)
# Only what the install rules name: no empty folders of the build tree.
set(CPACK_DEB_COMPONENT_INSTALL OFF)
include(CPack)
