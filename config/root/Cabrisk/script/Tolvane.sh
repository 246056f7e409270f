#!/bin/sh
# Stand-in for the board's SIM switch script (argument: SIM 1 or 2): records
# that it ran and with which arguments, and does nothing else.
echo "$0 $*" >> "${GATEWAY_ROOT-}/tmp/BoardActions.txt"
