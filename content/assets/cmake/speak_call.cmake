# Speaks one phone-call text into an MP3 the way a phone line sounds: 1.2 s of quiet line noise (the
# call overlay starts playback 1200 ms in), then the voice, band-limited to 300-3400 Hz and
# compressed like a phone line.
# The language is the file name's suffix: name_de.txt speaks German, name_en.txt English.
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
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${ESPEAK} -v ${voice} -s 150 -p 55 -w ${WORK}/spoken.wav -f ${TEXT}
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
