# OpenCV's object detection for the face finder, as Debian's libopencv-objdetect-dev and
# libopencv-imgproc-dev install it. Those packages carry no opencv4.pc and no OpenCVConfig.cmake
# (libopencv-dev has them, with every other module's development files), so the headers and the
# three libraries the adapter calls are looked up one by one. Gives the imported target
# Vistaro::OpenCvObjdetect and VISTARO_FACE_DATA_DIR, the folder of the cascades (opencv-data).
find_path(VISTARO_OPENCV_INCLUDE_DIR opencv2/objdetect.hpp PATH_SUFFIXES opencv4)
find_library(VISTARO_OPENCV_OBJDETECT opencv_objdetect)
find_library(VISTARO_OPENCV_IMGPROC opencv_imgproc)
find_library(VISTARO_OPENCV_CORE opencv_core)
set(missing "")
foreach(var IN ITEMS VISTARO_OPENCV_INCLUDE_DIR VISTARO_OPENCV_OBJDETECT VISTARO_OPENCV_IMGPROC
                     VISTARO_OPENCV_CORE)
  if(NOT ${var})
    list(APPEND missing ${var})
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR
    "VISTARO_FACE is on, but OpenCV's object detection was not found (${missing}). Install "
    "libopencv-objdetect-dev, libopencv-imgproc-dev and opencv-data (scripts/setup.sh does), "
    "or configure with -DVISTARO_FACE=OFF for a station without the face finder.")
endif()

add_library(Vistaro::OpenCvObjdetect INTERFACE IMPORTED)
# An imported target's headers count as the system's: OpenCV 4.6's own headers mix enumeration
# types in arithmetic, which C++20 warns about, and warnings are errors in the dev builds.
target_include_directories(Vistaro::OpenCvObjdetect INTERFACE ${VISTARO_OPENCV_INCLUDE_DIR})
target_link_libraries(Vistaro::OpenCvObjdetect INTERFACE ${VISTARO_OPENCV_OBJDETECT}
  ${VISTARO_OPENCV_IMGPROC} ${VISTARO_OPENCV_CORE})

# The cascades' folder, built into the program as the default; VISTARO_FACE_DATA overrides it
# when the program runs.
find_path(VISTARO_FACE_DATA_DIR lbpcascades/lbpcascade_frontalface.xml
  PATHS /usr/share/opencv4 /usr/local/share/opencv4)
if(NOT VISTARO_FACE_DATA_DIR)
  set(VISTARO_FACE_DATA_DIR /usr/share/opencv4)
  message(WARNING "The face finder's data files (opencv-data) were not found; the station looks "
                  "in ${VISTARO_FACE_DATA_DIR} or in the folder VISTARO_FACE_DATA names.")
endif()
message(STATUS "Face finder: OpenCV object detection, data in ${VISTARO_FACE_DATA_DIR}")
