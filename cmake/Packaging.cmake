# What `cmake --install` puts where, and the packages CPack makes from it:
# on Windows a zip (Paperloom.exe, the README as text, the example, the
# licence notices of what is linked into the executable); elsewhere a Debian
# package whose dependencies dpkg-shlibdeps reads from the program.

# The bundled example, made from its readable sources at build time by
# scripts/make-example.py.
find_package(Python3 COMPONENTS Interpreter)
set(exampleFolder ${PROJECT_BINARY_DIR}/example)
if(Python3_Interpreter_FOUND)
  file(GLOB_RECURSE exampleSources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/example/*)
  add_custom_command(
    OUTPUT ${exampleFolder}/Offer.docx ${exampleFolder}/InformationForPaperloom.xlsx ${exampleFolder}/Signature.png
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${exampleFolder}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/make-example.py ${exampleFolder}
    DEPENDS ${exampleSources} ${PROJECT_SOURCE_DIR}/scripts/make-example.py
    COMMENT "Making the bundled example")
  add_custom_target(paperloom_example ALL DEPENDS ${exampleFolder}/Offer.docx)
else()
  message(WARNING "python3 was not found: the program builds, but installing it and its packages need the example")
endif()

if(WIN32)
  set(programDestination .)
  set(exampleDestination Example)
  set(documentDestination .)
  # The licence notices scripts/build-windows.sh takes from the sources it built.
  set(PAPERLOOM_LICENCE_NOTICES "${PAPERLOOM_WINDOWS_PREFIX}/share/licenses" CACHE PATH
      "Folder of the licence notices of the libraries and runtime linked into Paperloom.exe")
  if(IS_DIRECTORY "${PAPERLOOM_LICENCE_NOTICES}")
    install(DIRECTORY ${PAPERLOOM_LICENCE_NOTICES}/ DESTINATION Licences)
  else()
    message(WARNING "No licence notices in '${PAPERLOOM_LICENCE_NOTICES}': the package will lack them")
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${documentDestination} RENAME README.txt)
else()
  include(GNUInstallDirs)
  set(programDestination ${CMAKE_INSTALL_BINDIR})
  set(exampleDestination ${CMAKE_INSTALL_DATADIR}/paperloom/example)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/paperloom)
endif()
install(TARGETS Paperloom RUNTIME DESTINATION ${programDestination})
install(FILES ${exampleFolder}/Offer.docx ${exampleFolder}/InformationForPaperloom.xlsx ${exampleFolder}/Signature.png
        DESTINATION ${exampleDestination})
install(DIRECTORY ${exampleFolder}/Result DESTINATION ${exampleDestination})

set(CPACK_PACKAGE_NAME Paperloom)
set(CPACK_PACKAGE_VENDOR "Paperloom")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Mail merge: one filled copy of a Word template for every row of a workbook")
set(CPACK_PACKAGE_CONTACT "Paperloom developers <paperloom@example.invalid>")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME paperloom)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
