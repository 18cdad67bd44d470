# The fuzz targets (tests/fuzz), one per outside input; read by
# hardening-tests.sh and fuzz.sh.
fuzz_targets=(
  brelvon_fuzz_state_text
  brelvon_fuzz_groove_pattern
  brelvon_fuzz_native_arguments
  brelvon_fuzz_allow_list
  brelvon_fuzz_window_size
  brelvon_fuzz_direct_output
  brelvon_fuzz_version_text
  brelvon_fuzz_version_document
  brelvon_fuzz_deep_json
  brelvon_fuzz_download_acceptance
  brelvon_fuzz_download_chain
)
