# Runs the web build at build time: cmake -DWEB_DIR=... -DOUT_DIR=... -DSTAMP=... -P run_web_build.cmake
if(NOT EXISTS "${WEB_DIR}/node_modules")
  message(FATAL_ERROR "The web build needs its npm packages, and ${WEB_DIR}/node_modules is missing: run scripts/setup "
                      "(or configure with -DKORTH_BUILD_WEB=OFF and -DKORTH_WEB_DIST=<a web build output>).")
endif()
find_program(NPM npm)
if(NOT NPM)
  message(FATAL_ERROR "npm was not found, so the web interface cannot be built: run scripts/setup.")
endif()
execute_process(
  COMMAND "${NPM}" run build --silent -- --outDir "${OUT_DIR}" --emptyOutDir --logLevel warn
  WORKING_DIRECTORY "${WEB_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The web build failed (npm run build in ${WEB_DIR}); its errors are above.")
endif()
file(TOUCH "${STAMP}")
