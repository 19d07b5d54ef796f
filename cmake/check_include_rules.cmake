# The include rules of the source tree, run by every build (cmake -P):
#
#   core/base      includes nothing of ours but base
#   core/records   base
#   core/ports     base (the core's own interfaces to the machine)
#   the hub        base, records, ports (core/app_state.*, app_context.h, runtime.*)
#   core/engine, core/media, core/updater
#                  base, records, ports, the hub and their own folder; never each other
#   core/commands  anything in the core
#   platform/      the core except commands, and its own backend folder only
#   page/, icons/  their own folder only
#   app/           anything
#
# Nothing under core includes a toolkit, window system, D-Bus, sound, HTTP or
# web-engine header. Dependencies so point one way: app -> platform -> core.
#
#   cmake -DSRC=<src folder> [-DSTAMP=<file touched on success>] -P check_include_rules.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT SRC)
  message(FATAL_ERROR "SRC is not set")
endif()
get_filename_component(SRC "${SRC}" ABSOLUTE)

set(MV_HUB_FILES app_state.h app_state.cpp app_context.h runtime.h runtime.cpp)
set(MV_FOREIGN_HEADERS "^(gtk|gdk|gdk-pixbuf|glib|gio|gobject|webkit2?|JavaScriptCore|jsc|libsoup|X11|dbus|pulse|alsa|curl|libayatana-appindicator|cairo|gst)/|^(glib|gio|gtk|windows|httplib)[.]h$")

# The folder a path under core/ names ("hub" for the hub's files).
function(mv_core_part rel out)
  if(rel MATCHES "^([a-z_]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} hub PARENT_SCOPE)
  endif()
endfunction()

# Allowed targets of an include of ours, as regular expressions, for a file at
# `rel` (relative to src/).
function(mv_allowed rel out)
  set(allowed "")
  set(says "")
  if(rel MATCHES "^core/(.*)$")
    mv_core_part("${CMAKE_MATCH_1}" part)
    set(hub "^core/(app_state|app_context|runtime)[.]h$")
    if(part STREQUAL "base")
      set(allowed "^core/base/")
      set(says "core/base includes only core/base")
    elseif(part STREQUAL "records")
      set(allowed "^core/(base|records)/")
      set(says "core/records includes only base and records")
    elseif(part STREQUAL "ports")
      set(allowed "^core/(base|ports)/")
      set(says "core/ports includes only base and ports")
    elseif(part STREQUAL "hub")
      set(allowed "^core/(base|records|ports)/" "${hub}")
      set(says "the hub includes only base, records, ports and the hub")
    elseif(part MATCHES "^(engine|media|updater)$")
      set(allowed "^core/(base|records|ports|${part})/" "${hub}")
      set(others engine media updater)
      list(REMOVE_ITEM others ${part})
      list(JOIN others " or " others)
      set(says "core/${part} includes base, records, ports, the hub and itself, never ${others}")
    elseif(part STREQUAL "commands")
      set(allowed "^core/")
      set(says "core/commands includes only the core")
    endif()
  elseif(rel MATCHES "^platform/([a-z_]+)/")
    set(allowed "^core/(base|records|ports|engine|media|updater)/" "^core/(app_state|app_context|runtime)[.]h$"
        "^platform/${CMAKE_MATCH_1}/")
    set(says "platform/${CMAKE_MATCH_1} includes the core (not its commands) and its own folder")
  elseif(rel MATCHES "^(page|icons)/")
    set(allowed "^${CMAKE_MATCH_1}/")
    set(says "${CMAKE_MATCH_1}/ includes only its own folder")
  elseif(rel MATCHES "^app/")
    set(allowed "^(core|platform|page|icons|app)/")
  endif()
  set(${out} "${allowed}" PARENT_SCOPE)
  set(${out}_says "${says}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
list(SORT files)
set(broken "")
foreach(rel IN LISTS files)
  mv_allowed("${rel}" allowed)
  file(STRINGS ${SRC}/${rel} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(target "${CMAKE_MATCH_2}")
    if(rel MATCHES "^core/" AND target MATCHES "${MV_FOREIGN_HEADERS}")
      list(APPEND broken "src/${rel}: ${target} (the core includes no toolkit, window system, D-Bus, sound, HTTP or web-engine header)")
      continue()
    endif()
    if(NOT target MATCHES "^(core|platform|app|page|icons)/")
      if(quote STREQUAL "\"")
        list(APPEND broken "src/${rel}: \"${target}\" (name our headers from src/, e.g. \"core/base/result.h\")")
      endif()
      continue()
    endif()
    set(ok FALSE)
    foreach(rule IN LISTS allowed)
      if(target MATCHES "${rule}")
        set(ok TRUE)
      endif()
    endforeach()
    if(NOT ok)
      list(APPEND broken "src/${rel}: ${target} (${allowed_says})")
    endif()
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "include rules broken (see cmake/check_include_rules.cmake):\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
