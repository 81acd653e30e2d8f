# The GUI programs: Qt 5.15 of the distribution, with moc, uic and rcc run by the build,
# translations compiled by lrelease, and tests written with Qt Test.

find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets PrintSupport Concurrent Test LinguistTools)

# tavrel_qt_target(TARGET): moc, uic and rcc run over the target's sources.
function(tavrel_qt_target target)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
endfunction()

# The translations come from the code: lupdate extracts the texts of a folder's sources into the
# folder's translations/NAME_LANGUAGE.ts, where the translators' work is kept. The target
# update_translations runs it over every such file; the test translations_NAME_LANGUAGE (tests/gui)
# fails while a file is out of date with its sources or holds an unfinished entry.
set(TAVREL_LUPDATE_OPTIONS -silent -locations none -no-obsolete -no-ui-lines -extensions cpp,h,ui)
add_custom_target(update_translations)

# Qt's own catalogues (qttranslations5-l10n), which every program carries beside it.
get_target_property(qmake Qt5::qmake IMPORTED_LOCATION)
execute_process(COMMAND ${qmake} -query QT_INSTALL_TRANSLATIONS
                OUTPUT_VARIABLE TAVREL_QT_TRANSLATIONS OUTPUT_STRIP_TRAILING_WHITESPACE)

# tavrel_extract_texts(NAME): the folder's texts go into each translations/NAME_*.ts of it.
function(tavrel_extract_texts name)
    file(GLOB ts_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/translations/${name}_*.ts)
    foreach(ts IN LISTS ts_files)
        get_filename_component(ts_name ${ts} NAME_WE)
        add_custom_target(update_translations_${ts_name}
            COMMAND Qt5::lupdate ${TAVREL_LUPDATE_OPTIONS} ${CMAKE_CURRENT_SOURCE_DIR} -ts ${ts}
            COMMENT "Extracting the texts of ${CMAKE_CURRENT_SOURCE_DIR} into ${ts_name}.ts"
            VERBATIM)
        add_dependencies(update_translations update_translations_${ts_name})
        set_property(GLOBAL APPEND PROPERTY TAVREL_TS_FILES "${ts}|${CMAKE_CURRENT_SOURCE_DIR}")
    endforeach()
endfunction()

# tavrel_add_translation(NAME LANGUAGE TS_FILE...)
# Compiles NAME_LANGUAGE.qm into the current binary folder from the given .ts files.
function(tavrel_add_translation name language)
    set(qm ${CMAKE_CURRENT_BINARY_DIR}/${name}_${language}.qm)
    add_custom_command(OUTPUT ${qm}
        COMMAND Qt5::lrelease -silent ${ARGN} -qm ${qm}
        DEPENDS ${ARGN}
        COMMENT "Compiling the ${language} translation of ${name}"
        VERBATIM)
    add_custom_target(${name}_translation_${language} ALL DEPENDS ${qm})
endfunction()

# tavrel_gui_translations(PROGRAM): every GUI program calls this. Its texts are extracted from its
# folder; for each language of its translations/PROGRAM_LANGUAGE.ts, PROGRAM_LANGUAGE.qm is compiled
# beside the program from that file and gui/common's of the language (a program loads one file a
# language), and Qt's own catalogues of the language (qt_ and qtbase_) are put there too, where the
# start-up loads them from.
function(tavrel_gui_translations program)
    tavrel_extract_texts(${program})
    file(GLOB ts_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/translations/${program}_*.ts)
    foreach(ts IN LISTS ts_files)
        string(REGEX REPLACE ".*/${program}_(.*)\\.ts$" "\\1" language ${ts})
        set(shared ${CMAKE_SOURCE_DIR}/gui/common/translations/gui_common_${language}.ts)
        if(NOT EXISTS ${shared})
            set(shared)
        endif()
        tavrel_add_translation(${program} ${language} ${ts} ${shared})
        # qtbase_ holds the texts of Qt's widgets and dialogs. The distribution's qt_ only draws in
        # the catalogues of several modules, and fails to load without all of them; the program's
        # qt_ is made of the one module it uses.
        set(qtbase ${TAVREL_QT_TRANSLATIONS}/qtbase_${language}.qm)
        if(NOT EXISTS ${qtbase})
            message(FATAL_ERROR "${qtbase} is missing: scripts/setup.sh installs Qt's translations")
        endif()
        set(copies ${CMAKE_CURRENT_BINARY_DIR}/qt_${language}.qm
                   ${CMAKE_CURRENT_BINARY_DIR}/qtbase_${language}.qm)
        add_custom_command(OUTPUT ${copies}
            COMMAND Qt5::lconvert -i ${qtbase} -o ${CMAKE_CURRENT_BINARY_DIR}/qt_${language}.qm
            COMMAND ${CMAKE_COMMAND} -E copy ${qtbase} ${CMAKE_CURRENT_BINARY_DIR}
            DEPENDS ${qtbase}
            COMMENT "Qt's own ${language} catalogues beside ${program}"
            VERBATIM)
        add_custom_target(${program}_qt_translation_${language} ALL DEPENDS ${copies})
        add_dependencies(${program}_translation_${language} ${program}_qt_translation_${language})
    endforeach()
endfunction()

# tavrel_add_batch_file(PROGRAM TOOL)
# Writes TOOL.bat beside PROGRAM: a script that runs the console tool with the arguments it is
# given, its standard streams passed through, as the GUI programs expect of their batch files.
function(tavrel_add_batch_file program tool)
    file(GENERATE OUTPUT $<TARGET_FILE_DIR:${program}>/${tool}.bat
        CONTENT "#!/bin/sh\n# Runs ${tool} with the arguments given; its standard streams are this script's.\nexec \"$<TARGET_FILE:${tool}>\" \"$@\"\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)
    add_dependencies(${program} ${tool})
endfunction()

# tavrel_add_qtest(NAME SOURCES src... LIBS lib...)
# One Qt Test executable, run by CTest as one test without a display and with its settings in a
# temporary folder (see tests/gui/common/support/gui_test_main.h).
function(tavrel_add_qtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    tavrel_qt_target(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} gui_test_support)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/gui/lsan.supp")
endfunction()
