# Joins the section files IN into OUT with CR LF line ends, as the script reader expects.
string(REPLACE "|" ";" IN "${IN}")
file(WRITE ${OUT} "")
foreach(f ${IN})
    file(READ ${f} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(APPEND ${OUT} "${content}")
endforeach()
