src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/read/header_scan.cpp.o: \
 /work/wt-lead/src/plugin/format/aiff/read/header_scan.cpp \
 /usr/include/stdc-predef.h \
 /work/wt-lead/src/plugin/format/aiff/read/header_scan.h \
 /work/wt-lead/src/plugin/format/aiff/read/../shell/globals.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdint.h /usr/include/stdint.h \
 /usr/include/x86_64-linux-gnu/bits/libc-header-start.h \
 /usr/include/features.h /usr/include/features-time64.h \
 /usr/include/x86_64-linux-gnu/bits/wordsize.h \
 /usr/include/x86_64-linux-gnu/bits/timesize.h \
 /usr/include/x86_64-linux-gnu/sys/cdefs.h \
 /usr/include/x86_64-linux-gnu/bits/long-double.h \
 /usr/include/x86_64-linux-gnu/gnu/stubs.h \
 /usr/include/x86_64-linux-gnu/gnu/stubs-64.h \
 /usr/include/x86_64-linux-gnu/bits/types.h \
 /usr/include/x86_64-linux-gnu/bits/typesizes.h \
 /usr/include/x86_64-linux-gnu/bits/time64.h \
 /usr/include/x86_64-linux-gnu/bits/wchar.h \
 /usr/include/x86_64-linux-gnu/bits/stdint-intn.h \
 /usr/include/x86_64-linux-gnu/bits/stdint-uintn.h \
 /work/wt-lead/src/plugin/format/aiff/read/../shell/host_interface.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt-lead/src/plugin/format/aiff/read/../shell/file_io.h \
 /work/wt-lead/src/plugin/format/aiff/read/../shell/globals.h \
 /work/wt-lead/src/plugin/format/aiff/read/chunks.h
