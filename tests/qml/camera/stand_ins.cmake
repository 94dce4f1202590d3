# Stand-ins of the camera-control host (modules ZUR and TembraView, its context objects), for
# the camera views' tests and benchmarks. Never linked into a program.
if(NOT TARGET camera_host_stand_ins)
  set(_dir ${CMAKE_CURRENT_LIST_DIR})
  add_library(camera_host_stand_ins STATIC
    ${_dir}/call_recorder.cpp
    ${_dir}/call_recorder.h
    ${_dir}/frame_provider.cpp
    ${_dir}/frame_provider.h
    ${_dir}/host_context_stand_ins.cpp
    ${_dir}/host_context_stand_ins.h
    ${_dir}/tembra_view_stand_ins.cpp
    ${_dir}/tembra_view_stand_ins.h
    ${_dir}/zur_stand_ins.cpp
    ${_dir}/zur_stand_ins.h)
  set_target_properties(camera_host_stand_ins PROPERTIES AUTOMOC ON)
  target_include_directories(camera_host_stand_ins PUBLIC ${_dir})
  target_link_libraries(camera_host_stand_ins PUBLIC Qt5::Quick Qt5::Qml Qt5::Gui)
endif()
