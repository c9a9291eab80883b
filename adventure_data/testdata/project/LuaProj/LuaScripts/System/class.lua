class = ClassUtil.class
