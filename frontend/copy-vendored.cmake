# Copies the page's third-party files out of node_modules into the generated
# front-end folder. Run by the build as
#   cmake -DMANIFEST=vendored.txt -DNODE_MODULES=dir -DOUT=dir -P copy-vendored.cmake
# where each manifest line is "PAGE_PATH NODE_MODULES_PATH".
file(STRINGS ${MANIFEST} entries)
foreach(entry IN LISTS entries)
  string(REPLACE " " ";" pair "${entry}")
  list(GET pair 0 page_path)
  list(GET pair 1 source)
  if(NOT EXISTS ${NODE_MODULES}/${source})
    message(FATAL_ERROR "frontend: ${NODE_MODULES}/${source} is missing; run scripts/setup to install the npm packages")
  endif()
  get_filename_component(folder ${OUT}/${page_path} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${NODE_MODULES}/${source} ${OUT}/${page_path})
  # The copy keeps the package's old time stamp; the build compares it with
  # the lock file's.
  file(TOUCH_NOCREATE ${OUT}/${page_path})
endforeach()
