# Installs text files with CR LF line ends: Notepad before Windows 10 shows a file with bare
# LF line ends as one long line.
foreach(source ${FERNWICK_CRLF_FILES})
  get_filename_component(name "${source}" NAME)
  file(READ "${source}" content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${name}")
  message(STATUS "Installing: ${target}")
  file(WRITE "${target}" "${content}")
endforeach()
