# Packs the Windows program folder into tessellix-windows.zip with our own
# zip writer (the host's "tessellix-cli zip"), ready to unzip and run:
#   cmake -DCLI=... -DPROGRAM_DIR=... -DOUTPUT=... -P pack_windows_folder.cmake
# The window program tessellix.exe goes in when the build has it. The stub
# goes in once, as "RozURI32.bin": Windows names ignore letter case, so the
# "rozuri32.bin" the maker looks up is that same file there.
set(required tessellix-cli.exe tx.exe runtime.dll RozURI32.bin puzzle.class puzinstruct.html puzzle.js example.jpg)
set(optional tessellix.exe)
set(members)
foreach(name IN LISTS required)
  if(NOT EXISTS ${PROGRAM_DIR}/${name})
    message(FATAL_ERROR "The Windows program folder lacks ${name}")
  endif()
  list(APPEND members ${name})
endforeach()
foreach(name IN LISTS optional)
  if(EXISTS ${PROGRAM_DIR}/${name})
    list(APPEND members ${name})
  endif()
endforeach()
# A fresh archive: the writer would otherwise update the old one.
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CLI} zip ${OUTPUT} ${members} WORKING_DIRECTORY ${PROGRAM_DIR} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "tessellix-cli zip failed (${failed})")
endif()
