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

# tavrel_add_translation(NAME LANGUAGE TS_FILE... [FOLDER folder])
# Compiles NAME_LANGUAGE.qm from the given .ts files into the folder (default: the current binary
# folder).
function(tavrel_add_translation name language)
    cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
    set(folder ${CMAKE_CURRENT_BINARY_DIR})
    if(ARG_FOLDER)
        set(folder ${ARG_FOLDER})
    endif()
    set(qm ${folder}/${name}_${language}.qm)
    add_custom_command(OUTPUT ${qm}
        COMMAND Qt5::lrelease -silent ${ARG_UNPARSED_ARGUMENTS} -qm ${qm}
        DEPENDS ${ARG_UNPARSED_ARGUMENTS}
        COMMENT "Compiling the ${language} translation of ${name}"
        VERBATIM)
    add_custom_target(${name}_translation_${language} ALL DEPENDS ${qm})
endfunction()

# tavrel_qt_catalogues(LANGUAGE): Qt's own catalogues of the language (qt_ and qtbase_) in the
# programs folder, made once for all the GUI programs there. qtbase_ holds the texts of Qt's
# widgets and dialogs. The distribution's qt_ only draws in the catalogues of several modules, and
# fails to load without all of them; the programs' qt_ is made of the one module they use.
function(tavrel_qt_catalogues language)
    if(TARGET qt_catalogues_${language})
        return()
    endif()
    set(qtbase ${TAVREL_QT_TRANSLATIONS}/qtbase_${language}.qm)
    if(NOT EXISTS ${qtbase})
        message(FATAL_ERROR "${qtbase} is missing: scripts/setup.sh installs Qt's translations")
    endif()
    set(copies ${TAVREL_PROGRAMS_DIR}/qt_${language}.qm ${TAVREL_PROGRAMS_DIR}/qtbase_${language}.qm)
    add_custom_command(OUTPUT ${copies}
        COMMAND Qt5::lconvert -i ${qtbase} -o ${TAVREL_PROGRAMS_DIR}/qt_${language}.qm
        COMMAND ${CMAKE_COMMAND} -E copy ${qtbase} ${TAVREL_PROGRAMS_DIR}
        DEPENDS ${qtbase}
        COMMENT "Qt's own ${language} catalogues in the programs folder"
        VERBATIM)
    add_custom_target(qt_catalogues_${language} ALL DEPENDS ${copies})
endfunction()

# tavrel_gui_translations(PROGRAM): every GUI program calls this. Its texts are extracted from its
# folder; for each language of its translations/PROGRAM_LANGUAGE.ts, PROGRAM_LANGUAGE.qm is compiled
# into the programs folder, beside the program, from that file and gui/common's of the language
# (a program loads one file a language), and Qt's own catalogues of the language are put there
# too, where the start-up loads them from.
function(tavrel_gui_translations program)
    tavrel_extract_texts(${program})
    file(GLOB ts_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/translations/${program}_*.ts)
    foreach(ts IN LISTS ts_files)
        string(REGEX REPLACE ".*/${program}_(.*)\\.ts$" "\\1" language ${ts})
        set(shared ${CMAKE_SOURCE_DIR}/gui/common/translations/gui_common_${language}.ts)
        if(NOT EXISTS ${shared})
            set(shared)
        endif()
        tavrel_add_translation(${program} ${language} ${ts} ${shared} FOLDER ${TAVREL_PROGRAMS_DIR})
        tavrel_qt_catalogues(${language})
        add_dependencies(${program}_translation_${language} qt_catalogues_${language})
    endforeach()
endfunction()

# tavrel_write_batch_file(FOLDER TOOL)
# Writes FOLDER/TOOL.bat: a script that runs the console tool with the arguments it is given, its
# standard streams passed through, as the GUI programs expect of their batch files.
function(tavrel_write_batch_file folder tool)
    file(GENERATE OUTPUT ${folder}/${tool}.bat
        CONTENT "#!/bin/sh\n# Runs ${tool} with the arguments given; its standard streams are this script's.\nexec \"$<TARGET_FILE:${tool}>\" \"$@\"\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)
endfunction()

# tavrel_add_batch_file(PROGRAM TOOL)
# Writes TOOL.bat beside PROGRAM (a benchmark that runs the tool as a GUI program does), and
# builds the tool first.
function(tavrel_add_batch_file program tool)
    tavrel_write_batch_file($<TARGET_FILE_DIR:${program}> ${tool})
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
