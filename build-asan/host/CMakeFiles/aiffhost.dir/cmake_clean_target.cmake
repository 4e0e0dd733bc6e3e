file(REMOVE_RECURSE
  "libaiffhost.a"
)
