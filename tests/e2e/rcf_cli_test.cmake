# zi516-cli rcf make / rcf dump as a user runs them.
# cmake -DCLI=... -DCASE=roundtrip|bad_files|make_rejects -DDATA=... -DCASES=... -DWORK=... -P rcf_cli_test.cmake
#   DATA: tests/e2e/data; CASES: the RCF cases of the core tests; WORK: a scratch folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(cli)
  execute_process(COMMAND ${CLI} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_same a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

# Exit code 1, nothing on stdout, exactly `message` on stderr.
function(expect_failure message)
  if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err STREQUAL "${message}\n")
    message(FATAL_ERROR "expected exit 1 and '${message}'; got ${rc}, stdout '${out}', stderr '${err}'")
  endif()
endfunction()

if(CASE STREQUAL "roundtrip")
  # JSON → RCF gives the writer's bytes of the core case; RCF → JSON gives the JSON back.
  cli(rcf make ${DATA}/rcf_writer_order.json ${WORK}/made.rcf)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "rcf make failed (${rc}): ${err}")
  endif()
  expect_same(${WORK}/made.rcf ${CASES}/writer_order.rcf)
  cli(rcf dump ${WORK}/made.rcf)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "rcf dump failed (${rc}): ${err}")
  endif()
  file(WRITE ${WORK}/dumped.json "${out}")
  expect_same(${WORK}/dumped.json ${DATA}/rcf_writer_order.json)
  # A file in another record order dumps the same.
  cli(rcf dump ${CASES}/reverse_order.rcf)
  file(WRITE ${WORK}/reverse.json "${out}")
  expect_same(${WORK}/reverse.json ${DATA}/rcf_writer_order.json)
  # GBK byte 0x80 is "€", three bytes of UTF-8 for one: nine of them still dump.
  cli(rcf dump ${DATA}/euro_text10.rcf)
  string(REGEX REPLACE "[ \n]" "" compact "${out}")
  if(NOT rc EQUAL 0 OR NOT compact STREQUAL "{\"Text10\":\"€€€€€€€€€\",\"Byte12\":1,\"Long13\":0,\"Word14\":0,\"ItemCount\":0,\"Items\":[]}")
    message(FATAL_ERROR "euro_text10.rcf: got ${rc}: ${out}${err}")
  endif()

elseif(CASE STREQUAL "pipe")
  # A file given as a pipe (`rcf dump <(cat file.rcf)`): no size, no seeking; read whole.
  # Records out of order need the search to come round to earlier records.
  execute_process(COMMAND cat ${CASES}/reverse_order.rcf
                  COMMAND ${CLI} rcf dump /dev/stdin
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "rcf dump of a pipe failed (${rc}): ${err}")
  endif()
  file(WRITE ${WORK}/piped.json "${out}")
  expect_same(${WORK}/piped.json ${DATA}/rcf_writer_order.json)

elseif(CASE STREQUAL "bad_files")
  cli(rcf dump ${CASES}/bad_signature.rcf)
  expect_failure("未知的文件格式！")
  cli(rcf dump ${CASES}/signature_17th_nonzero.rcf)
  expect_failure("未知的文件格式！")
  cli(rcf dump ${CASES}/wrong_version.rcf)
  expect_failure("文件版本错误！")
  cli(rcf dump ${WORK}/no_such_file.rcf)
  expect_failure("文件不存在")
  cli(rcf dump ${WORK})
  expect_failure("Cannot open file ${WORK}")
  if(EXISTS /proc/self/mem)
    cli(rcf dump /proc/self/mem)
    expect_failure("Cannot read file /proc/self/mem")
  endif()
  # A file the reader takes, whose text is no GBK: dump says so rather than emit mojibake.
  cli(rcf dump ${CASES}/text_not_gbk.rcf)
  expect_failure("${CASES}/text_not_gbk.rcf: Text10 is not valid GBK text")

elseif(CASE STREQUAL "make_rejects")
  set(inputs
      "{\"Text10\": \"123456789012345678901234567890123456789012345678901\"}"
      "{\"Text10\": \"二十六个汉字二十六个汉字二十六个汉字二十六个汉字二十\"}"
      "{\"Items\": [{\"Text5\": \"12345678901\"}]}"
      "{\"Items\": [{\"Text5\": \"😀\"}]}"
      "{\"Byte12\": 256}"
      "{\"Long13\": -1}"
      "{\"Word14\": 1.5}"
      "{\"ItemCount\": 2, \"Items\": [{}]}"
      "{\"Byte12\": 1, \"Bogus\": 2}"
      "{\"Text10\": \"a"
      "[1, 2]")
  set(reasons "Text10 takes 51 bytes" "Text10 takes 52 bytes" "Items\\[0\\].Text5 takes 11 bytes"
              "Items\\[0\\].Text5 cannot be written in GBK" "Byte12 must be an integer from 0 to 255"
              "Long13 must be an integer" "Word14 must be an integer" "ItemCount is 2 but Items holds 1"
              "unknown field Bogus" "not valid JSON" "must be a JSON object")
  foreach(input reason IN ZIP_LISTS inputs reasons)
    file(WRITE ${WORK}/in.json "${input}")
    file(REMOVE ${WORK}/out.rcf)
    cli(rcf make ${WORK}/in.json ${WORK}/out.rcf)
    if(NOT rc EQUAL 1 OR NOT err MATCHES "${reason}")
      message(FATAL_ERROR "'${input}': expected exit 1 and '${reason}'; got ${rc}: ${err}")
    endif()
    if(EXISTS ${WORK}/out.rcf)
      message(FATAL_ERROR "'${input}': a rejected input still wrote ${WORK}/out.rcf")
    endif()
  endforeach()
  # Fields left out take the values of a file without their records; 50 bytes just fit.
  file(WRITE ${WORK}/in.json "{\"Text10\": \"二十五个汉字二十五个汉字二十五个汉字二十五个汉字二\"}")
  cli(rcf make ${WORK}/in.json ${WORK}/out.rcf)
  cli(rcf dump ${WORK}/out.rcf)
  string(REGEX REPLACE "[ \n]" "" compact "${out}")
  if(NOT compact STREQUAL "{\"Text10\":\"二十五个汉字二十五个汉字二十五个汉字二十五个汉字二\",\"Byte12\":1,\"Long13\":0,\"Word14\":0,\"ItemCount\":0,\"Items\":[]}")
    message(FATAL_ERROR "defaults: got ${out}")
  endif()
  cli(rcf make ${WORK}/in.json ${WORK}/no/such/dir/out.rcf)
  expect_failure("Cannot create file ${WORK}/no/such/dir/out.rcf")
else()
  message(FATAL_ERROR "unknown CASE '${CASE}'")
endif()
