# find_package(crcwords): the program as the imported target
# crcwords::crcwords, and crcwords_add_crc(), which stores the CRC into a
# linked firmware image after every link. Every path is relative to this
# folder, so the package works wherever its files are unpacked.
include("${CMAKE_CURRENT_LIST_DIR}/crcwordsTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/crcwordsAddCrc.cmake")
