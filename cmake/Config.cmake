# Build-time settings of the application, compiled into the core library.
# The developer-contact targets are placeholders until the office fills them in;
# pass -DQADERLY_CONTACT_EMAIL=... (etc.) to configure with real values.
set(QADERLY_CONTACT_EMAIL "mailto:support@example.invalid" CACHE STRING "Developer contact: e-mail link")
set(QADERLY_CONTACT_PHONE "tel:+200000000000" CACHE STRING "Developer contact: telephone link")
set(QADERLY_CONTACT_WHATSAPP "https://wa.me/200000000000" CACHE STRING "Developer contact: WhatsApp link")
set(QADERLY_CONTACT_WEBSITE "https://example.invalid" CACHE STRING "Developer contact: website")
set(QADERLY_CONTACT_FACEBOOK "https://www.facebook.com/example.invalid" CACHE STRING "Developer contact: Facebook page")
configure_file("${PROJECT_SOURCE_DIR}/src/config/build_settings.h.in"
               "${CMAKE_BINARY_DIR}/generated/config/build_settings.h" @ONLY)
include("${CMAKE_CURRENT_LIST_DIR}/TrayLocales.cmake")
