#!/bin/sh
# Placeholder.
exit 0
