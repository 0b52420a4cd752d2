# The interface inside the viewer: npm builds ui/ into ${CMAKE_BINARY_DIR}/ui-dist (when
# EBELGE_BUILD_UI is ON), and a small tool writes every built file into a C++ source of byte
# arrays. Both steps rerun when a file of the interface changes.
set(EBELGE_UI_DIR "${CMAKE_SOURCE_DIR}/ui")
set(EBELGE_UI_DIST "${CMAKE_BINARY_DIR}/ui-dist")

function(ebelge_embed_ui target)
  set(ui_stamp "")
  if(EBELGE_BUILD_UI)
    find_program(EBELGE_NPM npm REQUIRED)
    file(GLOB_RECURSE ui_inputs CONFIGURE_DEPENDS
      "${EBELGE_UI_DIR}/src/*" "${EBELGE_UI_DIR}/public/*")
    list(APPEND ui_inputs
      "${EBELGE_UI_DIR}/index.html" "${EBELGE_UI_DIR}/package.json" "${EBELGE_UI_DIR}/package-lock.json"
      "${EBELGE_UI_DIR}/vite.config.ts" "${EBELGE_UI_DIR}/tsconfig.json")
    set(ui_stamp "${CMAKE_BINARY_DIR}/ui-dist.stamp")
    add_custom_command(
      OUTPUT "${ui_stamp}"
      COMMAND "${CMAKE_COMMAND}" -DUI_DIR=${EBELGE_UI_DIR} -DOUT_DIR=${EBELGE_UI_DIST} -DNPM=${EBELGE_NPM}
              -P "${CMAKE_SOURCE_DIR}/cmake/BuildUi.cmake"
      COMMAND "${CMAKE_COMMAND}" -E touch "${ui_stamp}"
      DEPENDS ${ui_inputs} "${CMAKE_SOURCE_DIR}/cmake/BuildUi.cmake"
      COMMENT "Building the interface with npm"
      VERBATIM)
  else()
    # Host-only builds embed whatever an earlier build left in ui-dist (or a notice page).
    file(GLOB_RECURSE ui_stamp CONFIGURE_DEPENDS "${EBELGE_UI_DIST}/*")
  endif()

  set(generated "${CMAKE_CURRENT_BINARY_DIR}/ui_assets.cpp")
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND ebelge_embed_assets "${EBELGE_UI_DIST}" "${generated}"
    DEPENDS ebelge_embed_assets ${ui_stamp}
    COMMENT "Embedding the built interface"
    VERBATIM)
  target_sources(${target} PRIVATE "${generated}")
endfunction()
