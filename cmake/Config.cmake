# Build-time settings of the application, compiled into the core library.
# The developer-contact targets are placeholders until the office fills them in;
# pass -DQADERLY_CONTACT_EMAIL=... (etc.) to configure with real values.
set(QADERLY_CONTACT_EMAIL "mailto:support@example.invalid" CACHE STRING "Developer contact: e-mail link (mailto:)")
set(QADERLY_CONTACT_PHONE "tel:+200000000000" CACHE STRING "Developer contact: telephone link (tel:+...)")
set(QADERLY_CONTACT_WHATSAPP "https://wa.me/200000000000" CACHE STRING "Developer contact: WhatsApp click-to-chat link")
set(QADERLY_CONTACT_TELEGRAM "https://t.me/+200000000000" CACHE STRING "Developer contact: Telegram link for the number")
set(QADERLY_CONTACT_LINKEDIN "https://www.linkedin.com/in/example-invalid" CACHE STRING "Developer contact: LinkedIn profile")
configure_file("${PROJECT_SOURCE_DIR}/src/config/build_settings.h.in"
               "${CMAKE_BINARY_DIR}/generated/config/build_settings.h" @ONLY)
include("${CMAKE_CURRENT_LIST_DIR}/TrayLocales.cmake")
