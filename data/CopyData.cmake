# Script mode: copy SRC's data folders into DST. Files the program rewrites at
# run time (Kestrion.xml, StartUpOffline/online.js) and the sample projects a
# user may edit and save are seeded only when DST lacks them, so that a rebuild
# keeps the user's settings and work.
foreach(dir Products Image StartUpOffline Help Tools)
  if(EXISTS ${SRC}/${dir})
    file(COPY ${SRC}/${dir} DESTINATION ${DST} PATTERN "online.js" EXCLUDE)
  endif()
endforeach()
foreach(seed Kestrion.xml StartUpOffline/online.js "Samples/Demo Plant.kpj")
  if(NOT EXISTS ${DST}/${seed})
    get_filename_component(seed_dir ${DST}/${seed} DIRECTORY)
    file(COPY ${SRC}/${seed} DESTINATION ${seed_dir})
  endif()
endforeach()
