# Speaks one phone-call text into an MP3 the way a phone line sounds: 1.2 s of quiet line noise (the
# call overlay starts playback 1200 ms in), then the voice, band-limited to 300-3400 Hz and
# compressed like a phone line.
# The language is the file name's suffix: name_de.txt speaks German, name_en.txt English. Lines of the
# text starting with '#' are not spoken; "#variant <name>" picks an espeak-ng voice variant (f4: a
# female voice), "#pitch <0-99>" and "#speed <words per minute>" change the defaults 55 and 150.
#   cmake -DTEXT=x_de.txt -DOUT=x_de.mp3 -DWORK=dir -DESPEAK=espeak-ng -DSOX=sox -DLAME=lame
#         -P speak_call.cmake
foreach(var TEXT OUT WORK ESPEAK SOX LAME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "speak_call: ${var} is not set")
  endif()
endforeach()
get_filename_component(stem ${TEXT} NAME_WE)
if(stem MATCHES "_de$")
  set(voice de)
elseif(stem MATCHES "_en$")
  set(voice en)
else()
  message(FATAL_ERROR "${TEXT}: the name must end in _de or _en")
endif()
set(speed 150)
set(pitch 55)
file(MAKE_DIRECTORY ${WORK})
# The text is read whole (not as a CMake list) so that semicolons and blank lines reach the speaker.
file(READ ${TEXT} text)
string(REGEX MATCHALL "(^|\n)#[^\n]*" settings "${text}")
foreach(setting IN LISTS settings)
  string(STRIP "${setting}" setting)
  if(setting MATCHES "^#variant[ \t]+([A-Za-z0-9_-]+)$")
    set(voice ${voice}+${CMAKE_MATCH_1})
  elseif(setting MATCHES "^#pitch[ \t]+([0-9]+)$")
    set(pitch ${CMAKE_MATCH_1})
  elseif(setting MATCHES "^#speed[ \t]+([0-9]+)$")
    set(speed ${CMAKE_MATCH_1})
  else()
    message(FATAL_ERROR "${TEXT}: unknown setting '${setting}'")
  endif()
endforeach()
string(REGEX REPLACE "(^|\n)#[^\n]*" "" spoken "${text}")
file(WRITE ${WORK}/text.txt "${spoken}")
execute_process(COMMAND ${ESPEAK} -v ${voice} -s ${speed} -p ${pitch} -w ${WORK}/spoken.wav -f ${WORK}/text.txt
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TEXT}: speech failed: ${err}")
endif()
execute_process(COMMAND ${SOX} -R ${WORK}/spoken.wav -r 22050 -c 1 ${WORK}/line.wav
                        highpass 300 lowpass 3400
                        compand 0.02,0.20 -60,-60,-30,-10,-20,-8,-5,-8,-2,-8 -8 -7 0.05
                        pad 1.2 0.4 norm -3
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TEXT}: filtering failed: ${err}")
endif()
execute_process(COMMAND ${SOX} -R -n -r 22050 -c 1 -b 16 ${WORK}/noise.wav synth 1 brownnoise vol 0.015
                RESULT_VARIABLE rc)
# Mixing halves both inputs; the result is brought back to a clear speaking level.
execute_process(COMMAND ${SOX} -R -m ${WORK}/line.wav ${WORK}/noise.wav ${WORK}/call.wav norm -2
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TEXT}: mixing failed: ${err}")
endif()
execute_process(COMMAND ${LAME} --quiet --noreplaygain -b 64 ${WORK}/call.wav ${OUT}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TEXT}: encoding failed: ${err}")
endif()
