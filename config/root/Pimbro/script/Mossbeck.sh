#!/bin/sh
# Stand-in for the board's power-recycle script of the 12 V supply: records
# that it ran and with which arguments, and does nothing else.
echo "$0 $*" >> "${GATEWAY_ROOT-}/tmp/BoardActions.txt"
