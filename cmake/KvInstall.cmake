# `cmake --install BUILD --prefix DIR`: kvhost and kvprinterd in DIR/bin, the libraries in DIR/lib,
# runnable from there (every binary finds its libraries through $ORIGIN/../lib; kvhost loads
# libkvfprn.so from ../lib beside itself), and the systemd unit of kvprinterd.
install(TARGETS kvhost kvprinterd RUNTIME DESTINATION bin)
install(TARGETS kvscan kvfprn kvtk krvrun lemvor kvbase drukor telzor LIBRARY DESTINATION lib)

# The unit names the installed program, so it is written at install time for the prefix used.
set(KV_UNIT_TEMPLATE ${CMAKE_SOURCE_DIR}/platform/printer/kvprinterd/kvprinterd.service)
install(CODE "
  set(KV_BINDIR \"\${CMAKE_INSTALL_PREFIX}/bin\")
  set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/kvprinterd.service\")
  message(STATUS \"Installing: \${unit}\")
  configure_file(\"${KV_UNIT_TEMPLATE}\" \"\${unit}\" @ONLY)
")
