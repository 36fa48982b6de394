# rounding-check (tests/dos/rounding_check.cpp): the line drawing of both of
# PALDEMO.COM's paths built as the .COM builds them, with -m32 for -m16 so
# that a 32-bit Linux host runs them, beside a reference build with SSE4.1's
# roundings. Included by platform/dos/CMakeLists.txt, whose flags and line
# objects it repeats.
list(TRANSFORM dos_code_flags REPLACE "^-m16$" "-m32" OUTPUT_VARIABLE check_code_flags)
set(check_dir ${PROJECT_SOURCE_DIR}/tests/dos)

# Both paths' line drawing, the x87 roundings and the VGA layer's PlotPixel
# in one link-time unit, and the integer path's RoundHalfUp built without the
# x87 outside it, as in the .COM.
add_library(rounding-check-x87 OBJECT EXCLUDE_FROM_ALL ${line_source} rounding.cpp ${PROJECT_SOURCE_DIR}/vga/vga.cpp)
target_compile_definitions(rounding-check-x87 PRIVATE DrawLine=X87DrawLine RoundHalfUp=X87RoundHalfUp SignOf=X87SignOf)
add_library(rounding-check-integer OBJECT EXCLUDE_FROM_ALL ${line_source})
target_compile_definitions(rounding-check-integer PRIVATE DrawLine=IntegerDrawLine RoundHalfUp=IntegerRoundHalfUp
  SignOf=IntegerSignOf ROUNDING_BUILT_WITHOUT_X87)
add_library(rounding-check-integer-rounding OBJECT EXCLUDE_FROM_ALL ${line_source} integer_path.cpp integer_float.cpp)
target_compile_definitions(rounding-check-integer-rounding PRIVATE DrawLine=IntegerUnusedDrawLine
  RoundHalfUp=IntegerRoundHalfUp SignOf=IntegerUnusedSignOf
  RuntimeFloor=IntegerRuntimeFloor RuntimeCeil=IntegerRuntimeCeil RuntimeTrunc=IntegerRuntimeTrunc)
foreach(part rounding-check-x87 rounding-check-integer rounding-check-integer-rounding)
  target_include_directories(${part} PRIVATE ${PROJECT_SOURCE_DIR})
  # line_rounding.h also before vga.cpp and rounding.cpp, where its one
  # declaration is not used.
  target_compile_options(${part} PRIVATE ${check_code_flags} ${dos_cxx_flags} ${line_rounding})
endforeach()
target_compile_options(rounding-check-integer-rounding PRIVATE -mno-80387 -fno-lto)
set_target_properties(rounding-check-integer-rounding PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)

# The reference and the check itself, outside the link-time unit.
set(check_flags -m32 -O2 -msse4.1 -mfpmath=sse -mpreferred-stack-boundary=3 -fno-pie -fno-pic
  -fno-stack-protector -fcf-protection=none -fno-asynchronous-unwind-tables -fno-unwind-tables)
add_library(rounding-check-reference OBJECT EXCLUDE_FROM_ALL ${line_source} ${check_dir}/rounding_reference.cpp)
target_compile_definitions(rounding-check-reference PRIVATE DrawLine=ReferenceDrawLine
  RoundHalfUp=ReferenceRoundHalfUp SignOf=ReferenceSignOf RuntimeFloor=ReferenceFloor RuntimeCeil=ReferenceCeil
  RuntimeTrunc=ReferenceTrunc)

# Built by the check's script (tests/dos/rounding_check.py), not by make dos.
add_executable(rounding-check EXCLUDE_FROM_ALL
  ${check_dir}/rounding_check.cpp
  $<TARGET_OBJECTS:rounding-check-reference>
  $<TARGET_OBJECTS:rounding-check-x87>
  $<TARGET_OBJECTS:rounding-check-integer>
  $<TARGET_OBJECTS:rounding-check-integer-rounding>
)
foreach(part rounding-check-reference rounding-check)
  target_include_directories(${part} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${part} PRIVATE ${check_flags} ${dos_cxx_flags})
endforeach()
target_link_options(rounding-check PRIVATE ${check_code_flags} -nostdlib -static -no-pie -Wl,--gc-sections
  -Wl,--build-id=none)
