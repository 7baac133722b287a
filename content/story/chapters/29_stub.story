# Temporary stand-in for chapter 3's first node, so chapter 2's last node has a child to lead to.
chapter 3

node 2000 chapterend
