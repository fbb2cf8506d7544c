# Puts the program's script (the wasm inside it) into its page:
#   cmake -DPAGE=page.html -DSCRIPT=program.js -DOUT=index.html -P InlineScript.cmake
file(READ ${PAGE} page)
file(READ ${SCRIPT} script)
string(FIND "${script}" "</script" closing)
if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${SCRIPT} holds </script and cannot stand inside the page")
endif()
string(REPLACE "/*kit-script*/" "${script}" page "${page}")
file(WRITE ${OUT} "${page}")
