# The product's identity, each fact written once: here, and the version in
# VERSION (read by project()). C++ reads them from the generated
# BrelvonIdentity.h, the deliverables and the Windows resources from these
# variables, and the packaging scripts from identity.sh in the build folder.
set(BRELVON_PRODUCT_NAME "Brelvon")
set(BRELVON_VERSION "${PROJECT_VERSION}")
set(BRELVON_COMPANY "Brelvon Studio")
set(BRELVON_SERVICE_HOST "brelvon.studio")
set(BRELVON_SERVICE_ROOT "https://${BRELVON_SERVICE_HOST}")
# The one other host whose https pages may load in the web view.
set(BRELVON_SECOND_ALLOWED_HOST "brelvon.app")
set(BRELVON_PACKAGE_CONTACT "packages@${BRELVON_SERVICE_HOST}")
# The plug-in's id in every format that asks for one (JUCE's bundle id, CLAP).
set(BRELVON_BUNDLE_ID "studio.brelvon.plugin")
# The desktop application's id: its desktop entry, icons and AppStream data.
set(BRELVON_APP_ID "studio.brelvon.Brelvon")
set(BRELVON_LV2_URI "${BRELVON_SERVICE_ROOT}/plugins/brelvon")
# The largest plug-in state the processor reads, and so the most any
# deliverable takes from a host's stream (16 MB).
set(BRELVON_MAXIMUM_STATE_BYTES 16777216)

set(BRELVON_IDENTITY_DIR "${CMAKE_BINARY_DIR}/identity")
configure_file("${CMAKE_CURRENT_LIST_DIR}/identity/BrelvonIdentity.h.in" "${BRELVON_IDENTITY_DIR}/BrelvonIdentity.h" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/identity/identity.sh.in" "${CMAKE_BINARY_DIR}/identity.sh" @ONLY)
