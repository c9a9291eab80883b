Shader "UI/Custom"
{
  SubShader { Pass { } }
}
