# The classes and functions libzentari exports: the host's interface and the types that interface
# hands out or takes (filters receive events, monitors are looked up by id). Each class is exported
# with its members, its type information and its virtual tables.
set(ZT_PUBLIC_CLASSES
  Zentari ZentariConfig ZTMetadataValidator ZTCustomEventPayload ZTExternalEvent
  ZTCommand ZTMonitor ZTMonitorSanitizer ZTLogSanitizer ZTHTTPMonitorSanitizer
  ZTLogMonitorEvent ZTHTTPEvent ZTSerializable)
set(ZT_PUBLIC_FUNCTIONS ZTRLog)

# Type information, virtual tables and thunks are matched by their mangled names, which ld globs (a
# demangled pattern with spaces is taken literally).
set(entries "")
set(mangled "")
foreach(class ${ZT_PUBLIC_CLASSES})
  string(APPEND entries "      ${class}::*;\n")
  string(LENGTH ${class} length)
  set(name ${length}${class})
  string(APPEND mangled "    _ZTI${name}; _ZTS${name}; _ZTV${name}; _ZTT${name}; _ZThn*_N${name}*; _ZTv*_N${name}*;\n")
endforeach()
set(functions "")
foreach(function ${ZT_PUBLIC_FUNCTIONS})
  string(APPEND functions "    ${function};\n")
endforeach()
set(ZT_PUBLIC_SYMBOLS_MAP ${PROJECT_BINARY_DIR}/zentari.map)
file(CONFIGURE OUTPUT ${ZT_PUBLIC_SYMBOLS_MAP} CONTENT "{
  global:
${functions}${mangled}    extern \"C++\" {
${entries}    };
  local: *;
};
" @ONLY)
