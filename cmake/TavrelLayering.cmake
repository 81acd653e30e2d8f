# The layer table and its check. Arrows point from caller to callee and never upward:
#
#   gui/      the GUI programs, each over gui/common
#   tools/    the console tools, each over tools/common
#   machines/ the simulated PCs that load the drivers
#   drivers/  the two drivers, each over drivers/common
#   platform/ the stand-ins for what the product runs on
#
# A folder of a layer reaches only the layers below its own. Within drivers/, tools/ and gui/ a
# folder reaches its own layer's common/ folder and no other: common/ knows none of the folders
# over it, and no program knows another's. The folders beside the layers (tests/, bench/, fuzz/)
# use the layers; no layer uses them.
#
# The check has two halves. At configure time, tavrel_require_layering() walks what every target
# of a layer links and names as include directories. At build time, the target layering_sources
# reads the #include lines of every layer's sources: a relative (or absolute) include must not
# leave the folder that holds the file, since it would reach past the targets.

cmake_policy(VERSION 3.25) # also when run as a script

set(TAVREL_LAYERS platform drivers machines tools gui)
set(TAVREL_LAYERS_WITH_COMMON drivers tools gui)
set(TAVREL_BESIDE_LAYERS tests bench fuzz)
set(TAVREL_LAYER_SOURCES *.c *.h *.cpp *.hpp)
set(TAVREL_LAYERING_MODULE ${CMAKE_CURRENT_LIST_FILE})

# The folder of the layer table that holds path (relative to the source root): layer/name, or the
# layer alone for a file directly in it; empty outside the layers.
function(tavrel_layer_folder path out)
    string(REGEX MATCH "^[^/]+" layer "${path}")
    set(folder "")
    if(layer IN_LIST TAVREL_LAYERS OR layer IN_LIST TAVREL_BESIDE_LAYERS)
        string(REGEX MATCH "^[^/]+/[^/]+" folder "${path}")
        if(NOT folder OR (folder STREQUAL path AND NOT IS_DIRECTORY "${TAVREL_LAYERING_ROOT}/${path}"))
            set(folder ${layer})
        endif()
    endif()
    set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# Whether the folder from (layer/name) may reach the folder to (layer/name or a layer).
function(tavrel_layer_allows from to out)
    string(REGEX MATCH "^[^/]+" from_layer "${from}")
    string(REGEX MATCH "^[^/]+" to_layer "${to}")
    set(allowed TRUE)
    if(to_layer IN_LIST TAVREL_BESIDE_LAYERS)
        set(allowed FALSE)
    elseif(to_layer IN_LIST TAVREL_LAYERS)
        list(FIND TAVREL_LAYERS ${from_layer} from_rank)
        list(FIND TAVREL_LAYERS ${to_layer} to_rank)
        if(to_rank GREATER from_rank)
            set(allowed FALSE)
        elseif(to_rank EQUAL from_rank AND from_layer IN_LIST TAVREL_LAYERS_WITH_COMMON
               AND NOT to STREQUAL from AND NOT to STREQUAL "${to_layer}/common")
            set(allowed FALSE)
        endif()
    endif()
    set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# Whether the folder from may name path (absolute) as an include directory: not inside a folder
# it must not reach, nor a folder above such a one (the source root, a whole layer). A folder of
# the build tree stands for the source folder it is built from.
function(tavrel_include_allowed from path out)
    set(root ${TAVREL_LAYERING_ROOT})
    set(binary ${TAVREL_LAYERING_BINARY_ROOT})
    tavrel_path_below(${binary} "${path}" relative)
    if(NOT DEFINED relative OR binary STREQUAL root)
        tavrel_path_below(${root} "${path}" relative)
    endif()
    set(allowed TRUE)
    if(relative STREQUAL "")
        set(allowed FALSE)
    elseif(DEFINED relative)
        tavrel_layer_folder(${relative} to)
        if(to MATCHES "/")
            tavrel_layer_allows(${from} ${to} allowed)
        elseif(to)
            file(GLOB below LIST_DIRECTORIES true RELATIVE ${root} ${root}/${to}/*)
            foreach(folder IN LISTS below)
                if(IS_DIRECTORY ${root}/${folder})
                    tavrel_layer_allows(${from} ${folder} allowed)
                    if(NOT allowed)
                        break()
                    endif()
                endif()
            endforeach()
        endif()
    endif()
    set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# path relative to dir ("" for dir itself); unset when path is not dir or below it.
function(tavrel_path_below dir path out)
    unset(${out} PARENT_SCOPE)
    if(path STREQUAL dir)
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    string(LENGTH "${dir}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${dir}/")
        string(SUBSTRING "${path}" ${length} -1 rest)
        set(${out} "${rest}" PARENT_SCOPE)
    endif()
endfunction()

# Every folder of the build under dir, dir itself included.
function(tavrel_build_folders dir out)
    set(folders ${dir})
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        tavrel_build_folders(${child} below)
        list(APPEND folders ${below})
    endforeach()
    set(${out} ${folders} PARENT_SCOPE)
endfunction()

# Fails the configuration when a target of a layer's folder links, directly or through other
# targets, a target of a folder it must not reach, or names such a folder as an include
# directory; adds the build-time check of the layers' #include lines.
function(tavrel_require_layering)
    set(TAVREL_LAYERING_ROOT ${CMAKE_SOURCE_DIR})
    set(TAVREL_LAYERING_BINARY_ROOT ${CMAKE_BINARY_DIR})
    list(JOIN TAVREL_LAYERS "|" layers)
    tavrel_build_folders(${CMAKE_SOURCE_DIR} folders)
    list(FILTER folders INCLUDE REGEX "^${CMAKE_SOURCE_DIR}/(${layers})/")
    foreach(dir IN LISTS folders)
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${dir})
        tavrel_layer_folder(${relative} from)
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            tavrel_require_target_layering(${relative} ${from} ${target})
        endforeach()
    endforeach()
    tavrel_add_layering_sources_check()
endfunction()

# Reports the first link of target, or include directory it names, that reaches a folder that
# from must not reach. Only direct arrows are looked at: a folder may reach everything that the
# folders it may reach may reach, so the check of every target's own arrows covers the paths
# through them. Targets outside the layers (the top folder's) are looked through.
function(tavrel_require_target_layering folder from target)
    set(pending ${target})
    set(seen)
    while(pending)
        list(POP_FRONT pending current)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(aliased ${current} ALIASED_TARGET)
        if(aliased)
            set(current ${aliased})
        endif()
        get_target_property(imported ${current} IMPORTED)
        if(imported OR current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        if(NOT current STREQUAL target)
            get_target_property(dir ${current} SOURCE_DIR)
            tavrel_path_below(${CMAKE_SOURCE_DIR} ${dir} relative)
            tavrel_layer_folder("${relative}" to)
            if(to)
                tavrel_layer_allows(${from} ${to} allowed)
                if(NOT allowed)
                    message(SEND_ERROR "${folder} target ${target} links ${current} of ${to}, "
                                       "which ${from} must not reach")
                    return()
                endif()
                continue()
            endif()
        endif()
        get_target_property(type ${current} TYPE)
        set(properties INTERFACE_INCLUDE_DIRECTORIES INTERFACE_LINK_LIBRARIES)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND properties INCLUDE_DIRECTORIES LINK_LIBRARIES)
        endif()
        foreach(property IN LISTS properties)
            get_target_property(values ${current} ${property})
            if(NOT values)
                continue()
            endif()
            if(property MATCHES "INCLUDE_DIRECTORIES")
                foreach(include IN LISTS values)
                    string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" include "${include}")
                    tavrel_include_allowed(${from} "${include}" allowed)
                    if(NOT allowed)
                        message(SEND_ERROR "${folder} target ${target} includes ${include}, "
                                           "which ${from} must not reach")
                        return()
                    endif()
                endforeach()
            else()
                list(APPEND pending ${values})
            endif()
        endforeach()
    endwhile()
endfunction()

# The build-time half: runs again whenever a source of a layer changes.
function(tavrel_add_layering_sources_check)
    set(patterns)
    foreach(layer IN LISTS TAVREL_LAYERS)
        foreach(pattern IN LISTS TAVREL_LAYER_SOURCES)
            list(APPEND patterns ${CMAKE_SOURCE_DIR}/${layer}/${pattern})
        endforeach()
    endforeach()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
    set(stamp ${CMAKE_BINARY_DIR}/layering_sources.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${TAVREL_LAYERING_MODULE}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${sources} ${TAVREL_LAYERING_MODULE}
        COMMENT "Checking the #include lines of the layers"
        VERBATIM)
    add_custom_target(layering_sources ALL DEPENDS ${stamp})
endfunction()

# Fails when a source of a layer under root has an #include whose path, taken from the file's
# own folder, leaves the folder of the layer table that holds the file.
function(tavrel_check_layering_sources root)
    set(TAVREL_LAYERING_ROOT ${root})
    set(patterns)
    foreach(layer IN LISTS TAVREL_LAYERS)
        foreach(pattern IN LISTS TAVREL_LAYER_SOURCES)
            list(APPEND patterns ${root}/${layer}/${pattern})
        endforeach()
    endforeach()
    file(GLOB_RECURSE sources ${patterns})
    set(faults)
    foreach(source IN LISTS sources)
        file(STRINGS ${source} lines
             REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](/|[^>\"]*\\.\\.)")
        if(NOT lines)
            continue()
        endif()
        file(RELATIVE_PATH relative ${root} ${source})
        tavrel_layer_folder(${relative} folder)
        get_filename_component(dir ${source} DIRECTORY)
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1"
                   included "${line}")
            get_filename_component(target "${included}" ABSOLUTE BASE_DIR ${dir})
            tavrel_path_below(${root}/${folder} ${target} inside)
            if(NOT DEFINED inside)
                list(APPEND faults "${relative}: #include \"${included}\" leaves ${folder}")
            endif()
        endforeach()
    endforeach()
    if(faults)
        list(JOIN faults "\n" text)
        message(FATAL_ERROR "includes that reach past the targets:\n${text}")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    tavrel_check_layering_sources(${ROOT})
endif()
