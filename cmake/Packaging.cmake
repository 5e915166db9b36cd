# What `cmake --install` puts where, and the packages CPack makes from it:
# on Windows a zip that unpacks to one ready folder (Paperloom.exe beside the
# example's workbook, template and picture, an empty Result, README.txt and
# the licences of what is linked into the executable); elsewhere a Debian
# package whose dependencies dpkg-shlibdeps reads from the program.

# The bundled example, made from its readable sources at build time by
# scripts/make-example.py, and README.txt, README.md's user part as plain
# text, by scripts/make-readme-text.py.
find_package(Python3 COMPONENTS Interpreter)
set(exampleFolder ${PROJECT_BINARY_DIR}/example)
set(readmeText ${PROJECT_BINARY_DIR}/README.txt)
if(Python3_Interpreter_FOUND)
  file(GLOB_RECURSE exampleSources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/example/*)
  add_custom_command(
    OUTPUT ${exampleFolder}/Offer.docx ${exampleFolder}/InformationForPaperloom.xlsx ${exampleFolder}/Signature.png
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${exampleFolder}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/make-example.py ${exampleFolder}
    DEPENDS ${exampleSources} ${PROJECT_SOURCE_DIR}/scripts/make-example.py
    COMMENT "Making the bundled example")
  add_custom_target(paperloom_example ALL DEPENDS ${exampleFolder}/Offer.docx)
  add_custom_command(
    OUTPUT ${readmeText}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/make-readme-text.py
            ${PROJECT_SOURCE_DIR}/README.md ${readmeText}
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/scripts/make-readme-text.py
    COMMENT "Making README.txt from README.md")
  add_custom_target(paperloom_readme_text ALL DEPENDS ${readmeText})
else()
  message(WARNING "python3 was not found: the program builds, but installing it and its packages need the "
                  "example and README.txt")
endif()

# The packages' copies of LICENSE are written when configuring.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

# The marker that makes the first completed run open the donation page: an
# Internet shortcut to the same address the program opens, shipped only when
# the page is set, so that the placeholder address is never opened.
set(donationPageSet OFF)
set(hostSet OFF)
set(buttonSet OFF)
if(NOT "${PAPERLOOM_DONATION_HOST}" STREQUAL "${placeholderDonationHost}")
  set(hostSet ON)
endif()
if(NOT "${PAPERLOOM_DONATION_BUTTON_ID}" STREQUAL "${placeholderDonationButtonId}")
  set(buttonSet ON)
endif()
if(hostSet AND buttonSet)
  set(donationPageSet ON)
elseif(hostSet OR buttonSet)
  message(FATAL_ERROR "Set both PAPERLOOM_DONATION_HOST and PAPERLOOM_DONATION_BUTTON_ID, or neither: "
                      "an address with one placeholder in it is no donation page")
endif()
set(donationMarker "${PROJECT_BINARY_DIR}/Donate Now.url")
if(donationPageSet)
  file(WRITE ${donationMarker} "[InternetShortcut]\r\nURL=${donationPageAddress}\r\n")
else()
  file(REMOVE ${donationMarker})
endif()

if(WIN32)
  # Everything in one folder, which is itself the working folder: the example
  # sits beside the program, so a double-click right after unzipping fills it.
  set(readyFolder Paperloom-${PROJECT_VERSION})
  set(programDestination ${readyFolder})
  set(exampleDestination ${readyFolder})
  # The licence notices scripts/build-windows.sh takes from the sources it built.
  set(PAPERLOOM_LICENCE_NOTICES "${PAPERLOOM_WINDOWS_PREFIX}/share/licenses" CACHE PATH
      "Folder of the licence notices of the libraries and runtime linked into Paperloom.exe")
  if(IS_DIRECTORY "${PAPERLOOM_LICENCE_NOTICES}")
    install(DIRECTORY ${PAPERLOOM_LICENCE_NOTICES}/ DESTINATION ${readyFolder}/Licences)
  else()
    message(WARNING "No licence notices in '${PAPERLOOM_LICENCE_NOTICES}': the package will lack them")
  endif()
  # Paperloom's own licence, with Windows line ends as the other notices have.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REPLACE "\n" "\r\n" licence "${licence}")
  file(WRITE ${PROJECT_BINARY_DIR}/Paperloom-licence.txt "${licence}")
  install(FILES ${PROJECT_BINARY_DIR}/Paperloom-licence.txt DESTINATION ${readyFolder}/Licences RENAME Paperloom.txt)
  install(FILES ${readmeText} DESTINATION ${readyFolder})
  if(donationPageSet)
    install(FILES ${donationMarker} DESTINATION ${readyFolder})
  endif()
else()
  include(GNUInstallDirs)
  set(programDestination ${CMAKE_INSTALL_BINDIR})
  set(exampleDestination ${CMAKE_INSTALL_DATADIR}/paperloom/example)
  set(documentDestination ${CMAKE_INSTALL_DATADIR}/doc/paperloom)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${documentDestination})

  # What Debian's policy asks of a package: a copyright file holding the
  # licence (the libraries are Debian's own packages, with their own), the
  # changelog and the manual page, the last two compressed as dpkg expects.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REGEX REPLACE "\n+$" "" licence "${licence}")
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence "${licence}")
  file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: Paperloom\n\n"
       "Files: *\nCopyright: 2026-2027 The Paperloom developers\nLicense: Expat\n ${licence}\n")
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright DESTINATION ${documentDestination})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/Paperloom.1 ${PROJECT_BINARY_DIR}/debian/Paperloom.1 @ONLY)
  find_program(PAPERLOOM_GZIP gzip)
  if(PAPERLOOM_GZIP)
    set(compressed ${PROJECT_BINARY_DIR}/debian/compressed)
    set(debianDocuments ${compressed}/changelog.gz ${compressed}/Paperloom.1.gz)
    add_custom_command(
      OUTPUT ${debianDocuments}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
              ${PROJECT_BINARY_DIR}/debian/Paperloom.1 ${compressed}
      COMMAND ${PAPERLOOM_GZIP} -9n ${compressed}/changelog ${compressed}/Paperloom.1
      DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/debian/Paperloom.1
      COMMENT "Compressing the changelog and the manual page")
    add_custom_target(paperloom_debian_documents ALL DEPENDS ${debianDocuments})
    install(FILES ${compressed}/changelog.gz DESTINATION ${documentDestination})
    install(FILES ${compressed}/Paperloom.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    message(WARNING "gzip was not found: the package will lack its changelog and manual page")
  endif()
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
  # The install tree already is the one folder the zip unpacks to.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME paperloom)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Paperloom fills a Word template (.docx) once for every row of the workbook\n"
      "InformationForPaperloom.xlsx: the workbook's first row holds the tags, each\n"
      "later row the values that replace them, and every row becomes one document\n"
      "named after its first value, written into a new time-stamped folder under\n"
      "Result. A picture can be added where the template says {{image}}. The\n"
      "documents keep everything the template had; a bad file or cell stops the run\n"
      "with a message naming the file, row and column.")
endif()
include(CPack)
