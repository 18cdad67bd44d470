# product-identity.sh: sourced by the packaging scripts, which take the
# product's identity from the build (cmake/Identity.cmake writes it into the
# build folder as identity.sh).

# load_identity BUILD_DIR: sets brelvon_version, brelvon_company,
# brelvon_service_root, brelvon_package_contact and brelvon_app_id.
load_identity() {
  local file=$1/identity.sh
  [ -f "$file" ] || { echo "$file is missing (build first)" >&2; return 1; }
  . "$file"
}

# fill_identity [FILE...]: the files (or standard input) with @VERSION@,
# @COMPANY@, @SERVICE_ROOT@, @PACKAGE_CONTACT@ and @APP_ID@ filled in.
fill_identity() {
  sed -e "s|@VERSION@|$brelvon_version|g" -e "s|@COMPANY@|$brelvon_company|g" \
      -e "s|@SERVICE_ROOT@|$brelvon_service_root|g" -e "s|@PACKAGE_CONTACT@|$brelvon_package_contact|g" \
      -e "s|@APP_ID@|$brelvon_app_id|g" "$@"
}
