; patterns
*BRICK, brick wall
0, 0,0, 0,6.35
90, 0,0, 6.35,6.35, 6.35,-6.35
*ANSI31,ANSI iron
45, 0,0, 0,3.175
*DASHES
0, 0,0, 0,1, 1,-1,2,-2,3,-3,4,-4
*VERYLONGPATTERNNAME20
30,1,2
