hm_fuzz_target(parse parser filesystem)
