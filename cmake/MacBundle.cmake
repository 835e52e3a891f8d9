# Brindel.app: Info.plist from the build settings, the icon, an ad-hoc signature with the
# hardened runtime and the camera and microphone entitlements, and a disk image.
# Deployment target and architecture come from the "macos" preset (macOS 12.0, arm64).

function(brindel_macos_bundle target)
  set(icon "${PROJECT_SOURCE_DIR}/icons/icon.icns")
  target_sources(${target} PRIVATE "${icon}")
  set_source_files_properties("${icon}" PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "Brindel"
    MACOSX_BUNDLE TRUE
    # Configured by cmake/BuildSettings.cmake: bundle id and version from the build settings.
    MACOSX_BUNDLE_INFO_PLIST "${BRINDEL_PACKAGING_DIR}/Info.plist"
    XCODE_ATTRIBUTE_PRODUCT_BUNDLE_IDENTIFIER "${BRINDEL_APP_ID}")

  find_program(BRINDEL_CODESIGN codesign REQUIRED)
  # "-" signs ad hoc, without a developer identity. The hardened runtime is what makes the
  # two entitlements necessary for the web view to reach the camera and the microphone.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${BRINDEL_CODESIGN}" --force --sign - --options runtime --timestamp=none
      --entitlements "${PROJECT_SOURCE_DIR}/packaging/entitlements.plist"
      "$<TARGET_BUNDLE_DIR:${target}>"
    COMMAND "${BRINDEL_CODESIGN}" --verify --strict "$<TARGET_BUNDLE_DIR:${target}>"
    COMMENT "Signing Brindel.app (ad hoc, hardened runtime)"
    VERBATIM)

  install(TARGETS ${target} BUNDLE DESTINATION .)
  set(CPACK_GENERATOR "DragNDrop" PARENT_SCOPE)
  set(CPACK_PACKAGE_NAME "Brindel" PARENT_SCOPE)
  set(CPACK_PACKAGE_VERSION "${BRINDEL_VERSION}" PARENT_SCOPE)
  # The name the desktop update check links to.
  set(CPACK_PACKAGE_FILE_NAME "Brindel_${BRINDEL_VERSION}_aarch64" PARENT_SCOPE)
  set(CPACK_DMG_VOLUME_NAME "Brindel" PARENT_SCOPE)
endfunction()
