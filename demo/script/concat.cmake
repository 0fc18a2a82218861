# Joins the section files IN into OUT with CR LF line ends, as the script reader expects.
file(WRITE ${OUT} "")
foreach(f ${IN})
    file(STRINGS ${f} lines)
    foreach(l ${lines})
        file(APPEND ${OUT} "${l}\r\n")
    endforeach()
endforeach()
