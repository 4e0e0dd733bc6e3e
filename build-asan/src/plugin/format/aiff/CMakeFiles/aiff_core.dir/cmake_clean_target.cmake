file(REMOVE_RECURSE
  "libaiff_core.a"
)
