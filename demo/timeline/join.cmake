# Joins the timeline parts IN into OUT, each after a comment naming it, so a compiler message's
# line can be traced back to its part.
string(REPLACE "|" ";" IN "${IN}")
file(WRITE ${OUT} "")
foreach(f ${IN})
    get_filename_component(name ${f} NAME)
    file(READ ${f} content)
    file(APPEND ${OUT} "# ---- ${name}\n${content}\n")
endforeach()
