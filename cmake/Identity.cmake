# Compiled-in settings of the product. Each is one value here and reaches the
# code as a definition of the same name. The version comes from VERSION, by way
# of project().
set(BRELVON_PLUGIN_VERSION "${PROJECT_VERSION}")
set(BRELVON_SERVICE_HOST "brelvon.studio")
set(BRELVON_SERVICE_ROOT "https://${BRELVON_SERVICE_HOST}")
set(BRELVON_SECOND_ALLOWED_HOST "brelvon.app")
set(BRELVON_COMPANY "Brelvon Studio")
set(BRELVON_CLAP_ID "studio.brelvon.plugin")
set(BRELVON_LV2_URI "${BRELVON_SERVICE_ROOT}/plugins/brelvon")
# The largest plug-in state the processor reads, and so the most any
# deliverable takes from a host's stream (16 MB).
set(BRELVON_MAXIMUM_STATE_BYTES 16777216)
