# Warnings for our own targets; third-party code is never compiled here.
function(blimbles_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
