# Builds the web interface with npm into OUT_DIR. Called by cmake/EmbedUi.cmake as a script:
#   cmake -DUI_DIR=<ui> -DOUT_DIR=<dir> -DNPM=<npm> -P BuildUi.cmake
# Installs the npm packages first when they are missing or older than the lock file.
set(installed "${UI_DIR}/node_modules/.package-lock.json")
if(NOT EXISTS "${installed}" OR "${UI_DIR}/package-lock.json" IS_NEWER_THAN "${installed}")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund WORKING_DIRECTORY "${UI_DIR}" COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(
  COMMAND "${NPM}" run build -- --outDir "${OUT_DIR}" --emptyOutDir
  WORKING_DIRECTORY "${UI_DIR}"
  COMMAND_ERROR_IS_FATAL ANY)
