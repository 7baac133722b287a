# Fills one skin template with the colours of one palette.
#   cmake -DPALETTE=skin.palette.cmake -DTEMPLATE=piece.svg.in -DOUT=piece.svg -P fill_template.cmake
foreach(var PALETTE TEMPLATE OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "fill_template: ${var} is not set")
  endif()
endforeach()
include(${PALETTE})
configure_file(${TEMPLATE} ${OUT} @ONLY)
