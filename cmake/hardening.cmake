# Debian's hardening flags, as dpkg-buildflags gives them with every hardening feature on:
# fortified C library calls, the stack protector, format checks, relocations read-only and
# bound at load time. For optimised builds only (fortification needs the optimiser), and not
# for the sanitizer and fuzzing builds, whose instrumentation does that work its own way.
# scripts/test packs the build it tested, so the program tested is the program shipped.
option(GRIVANE_HARDENING "Optimised builds take the hardening flags of dpkg-buildflags" ON)
find_program(GRIVANE_DPKG_BUILDFLAGS dpkg-buildflags)
if(GRIVANE_HARDENING AND GRIVANE_DPKG_BUILDFLAGS AND NOT GRIVANE_SANITIZE AND NOT GRIVANE_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    function(grivane_buildflags kind out)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                                ${GRIVANE_DPKG_BUILDFLAGS} --get ${kind}
                        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        # The build type chooses the optimisation and the debug information; the prefix maps
        # name the folder that dpkg-buildflags happened to run in.
        list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
        set(${out} ${flags} PARENT_SCOPE)
    endfunction()
    grivane_buildflags(CPPFLAGS cppflags)
    grivane_buildflags(CXXFLAGS cxxflags)
    grivane_buildflags(LDFLAGS ldflags)
    message(STATUS "Hardening: ${cppflags} ${cxxflags} ${ldflags}")
    add_compile_options(${cppflags} ${cxxflags})
    add_link_options(${ldflags})
endif()
